# BOARD.COM: what a board does around a door, for the modem caller tests.
# Its first letter chooses:
#   BOARD A  answers: FOSSIL port 0 at 19200, the escape sequence off
#            (ATS2=255: the emulated modem has no guard time and would take
#            a '+' in the door's text for one), ATA on RING, waits for the
#            carrier, then takes the modem's CONNECT line until the line
#            is quiet for half a second, so the door starts on a clean line.
#            Exit 0 connected, 1 no call within 30 seconds, 2 no FOSSIL.
#   BOARD H  hangs up: waits half a second for the modem to pass on what it
#            still holds, lowers DTR until the carrier drops (at most 5
#            seconds), then raises it for the next call. Exit 0, or 1 when
#            the carrier stayed.
#   BOARD K  puts the sysop's ALT-H (scan code 23h, character 0) into the
#            BIOS keyboard buffer.
# Every wait counts timer ticks as they change, so midnight cannot end one.
        .code16
        .text
        .globl  start
start:
        movw    $0x81, %si
1:      lodsb
        cmpb    $' ', %al
        je      1b
        andb    $0xDF, %al
        cmpb    $'A', %al
        je      answer
        cmpb    $'H', %al
        je      hang_up
        cmpb    $'K', %al
        je      alt_h
        movb    $3, %al
        jmp     quit

answer:
        movb    $0x04, %ah
        xorw    %bx, %bx
        call    fossil
        cmpw    $0x1954, %ax
        movb    $2, %al
        jne     quit
        movw    $0x0003, %ax            # 19200, 8N1
        call    fossil
        movw    $init, %si
        call    send
        movw    $0, ticks
        xorw    %di, %di                # characters of "RING" matched
wait_call:
        movw    $546, %cx               # 30 seconds
        call    expired
        movb    $1, %al
        jae     quit
        movb    $0x03, %ah
        call    fossil
        testb   $0x80, %al
        jnz     connected
        testb   $0x01, %ah
        jz      wait_call
        movb    $0x02, %ah
        call    fossil
        cmpb    ring(%di), %al
        je      2f
        xorw    %di, %di
        cmpb    $'R', %al
        jne     wait_call
2:      incw    %di
        cmpw    $4, %di
        jne     wait_call
        xorw    %di, %di
        movw    $ata, %si
        call    send
        jmp     wait_call

connected:
        movw    $0, ticks
4:      movw    $9, %cx                 # half a second of quiet
        call    expired
        jae     5f
        movb    $0x03, %ah
        call    fossil
        testb   $0x01, %ah
        jz      4b
        movb    $0x02, %ah
        call    fossil
        jmp     connected
5:      xorb    %al, %al
        jmp     quit

hang_up:
        movb    $0x04, %ah
        xorw    %bx, %bx
        call    fossil
        movw    $0, ticks
5:      movw    $9, %cx
        call    expired
        jb      5b
        movw    $0x0600, %ax
        call    fossil
        movw    $0, ticks
6:      movb    $0x03, %ah
        call    fossil
        testb   $0x80, %al
        jz      7f
        movw    $91, %cx                # 5 seconds
        call    expired
        jb      6b
7:      pushw   %ax
        movw    $0, ticks
8:      movw    $5, %cx                 # the modem sees DTR low
        call    expired
        jb      8b
        movw    $0x0601, %ax
        call    fossil
        popw    %ax
        shlb    $1, %al                 # carrier bit to the carry: exit 1
        movb    $0, %al
        adcb    $0, %al
        jmp     quit

alt_h:
        movb    $0x05, %ah
        movw    $0x2300, %cx
        int     $0x16
        xorb    %al, %al

quit:
        movb    $0x4C, %ah
        int     $0x21

# INT 14h on port 0.
fossil:
        xorw    %dx, %dx
        int     $0x14
        ret

# The text at SI, up to its zero byte.
send:
        lodsb
        testb   %al, %al
        jz      1f
        movb    $0x01, %ah
        call    fossil
        jmp     send
1:      ret

# Carry set while fewer than CX ticks have passed since ticks was zeroed.
expired:
        pushw   %es
        pushw   %ax
        movw    $0x40, %ax
        movw    %ax, %es
        movw    %es:0x6C, %ax
        cmpw    last_tick, %ax
        je      1f
        movw    %ax, last_tick
        incw    ticks
1:      cmpw    %cx, ticks
        popw    %ax
        popw    %es
        ret

ring:   .ascii  "RING"
init:   .asciz  "ATS2=255\r"
ata:    .asciz  "ATA\r"
ticks:  .word   0
last_tick:
        .word   0

        .section .note.GNU-stack, "", @progbits
