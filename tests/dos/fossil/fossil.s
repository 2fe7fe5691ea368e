# FOSSIL.COM: a small resident FOSSIL driver for the DOS tests, serving port 0
# (COM1, the UART at 3F8h) on interrupt 14h: functions 00h-06h, 08h, 09h and
# 1Eh. Receive is polled: every call first moves what the UART holds into a
# 256-byte buffer, so a program that polls often loses nothing. Transmit
# waits for the UART, and for CTS while the carrier is up. Other ports and
# functions return with the registers untouched, so 04h on another port does
# not answer 1954h.
#
# Every call on port 0 is kept in a ring of the last 128 (AH and AL in, AH
# and AL out); "FOSSIL L" writes the resident copy's ring to standard output,
# oldest first, one call a line: four hexadecimal bytes.
        .code16
        .text
        .globl  start
start:
        jmp     install

        .set    COM1, 0x3F8             # RBR/THR, DLL with DLAB
        .set    IER, COM1 + 1           # DLM with DLAB
        .set    FCR, COM1 + 2
        .set    LCR, COM1 + 3
        .set    MCR, COM1 + 4
        .set    LSR, COM1 + 5
        .set    MSR, COM1 + 6
        .set    LOG_CALLS, 128

# The entry keeps the layout FOSSIL programs look for: the signature 1954h at
# offset 6 and the highest function at offset 8.
        .balign 16
handler:
        .byte   0xEB, 7                 # jmp short dispatch
        .byte   0, 0, 0, 0
        .word   0x1954
        .byte   0x1E
dispatch:
        testw   %dx, %dx
        jz      serve
        iret
serve:
        sti
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    %ax, in_ax
        call    poll_rx
        cmpb    $0x00, %ah
        je      f_params
        cmpb    $0x01, %ah
        je      f_send
        cmpb    $0x02, %ah
        je      f_receive
        cmpb    $0x03, %ah
        je      f_status
        cmpb    $0x04, %ah
        je      f_init
        cmpb    $0x05, %ah
        je      done
        cmpb    $0x06, %ah
        je      f_dtr
        cmpb    $0x08, %ah
        je      f_flush
        cmpb    $0x09, %ah
        je      f_purge
        cmpb    $0x1E, %ah
        je      f_extended
        jmp     done

# 00h: AL bits 7-5 the rate, bits 4-0 parity, stop bits and word length as
# the line control register has them.
f_params:
        movb    %al, %cl
        andb    $0x1F, %cl
        movb    %al, %bl
        shrb    $5, %bl
        xorb    %bh, %bh
        shlw    $1, %bx
        movw    rate_codes(%bx), %bx
        call    set_line
        jmp     f_status

# 01h: waits until the UART takes the character.
f_send:
        call    poll_rx
        movw    $LSR, %dx
        inb     %dx, %al
        testb   $0x20, %al              # transmit holding register empty
        jz      f_send
        movw    $MSR, %dx
        inb     %dx, %al
        andb    $0x90, %al              # carrier up and CTS down: the modem is full
        cmpb    $0x80, %al
        je      f_send
        movw    in_ax, %ax
        movw    $COM1, %dx
        outb    %al, %dx
        jmp     f_status

# 02h: waits for a character.
f_receive:
        call    poll_rx
        movzbw  rx_tail, %bx
        cmpb    rx_head, %bl
        je      f_receive
        movb    rx_buf(%bx), %al
        incb    rx_tail
        xorb    %ah, %ah
        jmp     done

# 03h: AH line status (bit 0 from the buffer), AL modem status (bit 3 set).
f_status:
        movw    $MSR, %dx
        inb     %dx, %al
        andb    $0xF0, %al
        orb     $0x08, %al
        movb    %al, %cl
        movw    $LSR, %dx
        inb     %dx, %al
        andb    $0x62, %al              # overrun, holding register and shifter empty
        movb    rx_head, %ah
        cmpb    rx_tail, %ah
        je      1f
        orb     $0x01, %al
1:      movb    %al, %ah
        movb    %cl, %al
        jmp     done

# 04h: FIFO on, interrupts off (polled), DTR and RTS up. What was received
# before stays for the program.
f_init:
        movw    $FCR, %dx
        movb    $0x01, %al
        outb    %al, %dx
        movw    $IER, %dx
        xorb    %al, %al
        outb    %al, %dx
        movw    $MCR, %dx
        movb    $0x03, %al
        outb    %al, %dx
        movw    $0x1954, %ax
        jmp     done

# 06h: AL 0 lowers DTR, 1 raises it.
f_dtr:
        movw    $MCR, %dx
        inb     %dx, %al
        andb    $0xFE, %al
        cmpb    $0, in_ax
        je      1f
        orb     $0x01, %al
1:      outb    %al, %dx
        movw    in_ax, %ax
        jmp     done

# 08h: waits until the transmitter is empty.
f_flush:
        call    poll_rx
        movw    $LSR, %dx
        inb     %dx, %al
        testb   $0x40, %al
        jz      f_flush
        movw    in_ax, %ax
        jmp     done

# 09h: drops what the transmit FIFO still holds.
f_purge:
        movw    $FCR, %dx
        movb    $0x05, %al
        outb    %al, %dx
        movw    in_ax, %ax
        jmp     done

# 1Eh: AL break, BH parity (0 none, 1 odd, 2 even), BL stop bits (0 one,
# 1 two), CH word length (0-3: 5-8 bits), CL the rate code. An unknown rate
# code keeps the rate.
f_extended:
        movb    %ch, %ah
        andb    $0x03, %ah
        testb   $0x01, %bl
        jz      1f
        orb     $0x04, %ah
1:      cmpb    $1, %bh
        jne     2f
        orb     $0x08, %ah
2:      cmpb    $2, %bh
        jne     3f
        orb     $0x18, %ah
3:      testb   %al, %al
        jz      4f
        orb     $0x40, %ah
4:      movb    %cl, %al
        movb    %ah, %cl
        xorw    %bx, %bx
        cmpb    $8, %al
        ja      5f
        movb    %al, %bl
        shlw    $1, %bx
        movw    low_rates(%bx), %bx
        jmp     6f
5:      subb    $0x80, %al
        cmpb    $4, %al
        ja      6f
        movb    %al, %bl
        shlw    $1, %bx
        movw    high_rates(%bx), %bx
6:      call    set_line
        jmp     f_status

# The end of every call on port 0: logged, BX as 04h gives it or as it came.
done:
        movw    log_count, %si
        andw    $LOG_CALLS - 1, %si
        shlw    $2, %si
        movw    in_ax, %bx
        movb    %bh, log(%si)
        movb    %bl, log+1(%si)
        movb    %ah, log+2(%si)
        movb    %al, log+3(%si)
        incw    log_count
        popw    %ds
        popw    %si
        popw    %dx
        popw    %cx
        popw    %bx
        cmpb    $0x04, %cs:in_ax+1
        jne     1f
        movw    $0x051E, %bx            # revision 5, functions up to 1Eh
1:      iret

# Moves received characters from the UART into the buffer while there is
# room; a full buffer leaves them in the FIFO.
poll_rx:
        pushw   %ax
        pushw   %bx
        pushw   %dx
1:      movw    $LSR, %dx
        inb     %dx, %al
        testb   $0x01, %al
        jz      2f
        movzbw  rx_head, %bx
        incb    %bl
        cmpb    rx_tail, %bl
        je      2f
        decb    %bl
        movw    $COM1, %dx
        inb     %dx, %al
        movb    %al, rx_buf(%bx)
        incb    rx_head
        jmp     1b
2:      popw    %dx
        popw    %bx
        popw    %ax
        ret

# Line control CL; divisor BX, or 0 to keep the rate.
set_line:
        movw    $LCR, %dx
        testw   %bx, %bx
        jz      1f
        movb    %cl, %al
        orb     $0x80, %al
        outb    %al, %dx
        movw    $COM1, %dx
        movb    %bl, %al
        outb    %al, %dx
        incw    %dx
        movb    %bh, %al
        outb    %al, %dx
        movw    $LCR, %dx
1:      movb    %cl, %al
        outb    %al, %dx
        ret

# Divisors of 115200: 00h's rate codes 0-7, 1Eh's codes 0-8 and 80h-84h.
rate_codes:
        .word   6, 3, 384, 192, 96, 48, 24, 12
low_rates:
        .word   1047, 768, 384, 192, 96, 48, 24, 12, 6
high_rates:
        .word   4, 3, 2, 0, 1

old_vector:
        .long   0
in_ax:  .word   0
rx_head:
        .byte   0
rx_tail:
        .byte   0
log_count:
        .word   0
        .balign 2
rx_buf: .skip   256
log:    .skip   LOG_CALLS * 4
resident_end:

# Not resident from here on.
install:
        movw    $0x81, %si
first:
        lodsb
        cmpb    $' ', %al
        je      first
        andb    $0xDF, %al
        cmpb    $'L', %al
        je      dump_log
        movw    $0x3514, %ax
        int     $0x21
        cmpw    $handler, %bx
        jne     1f
        cmpw    $0x1954, %es:6(%bx)
        jne     1f
        movw    $already, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
1:      movw    %bx, old_vector
        movw    %es, old_vector+2
        pushw   %ds
        popw    %es
        movw    $0x2514, %ax
        movw    $handler, %dx
        int     $0x21
        movw    $loaded, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    0x2C, %es               # the environment is not needed
        movb    $0x49, %ah
        int     $0x21
        movw    $resident_end + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

# "FOSSIL L": the resident ring, oldest call first.
dump_log:
        movw    $0x3514, %ax
        int     $0x21
        cmpw    $handler, %bx
        jne     2f
        cmpw    $0x1954, %es:6(%bx)
        jne     2f
        movw    %es:log_count, %cx
        xorw    %bp, %bp                # first call in the ring
        cmpw    $LOG_CALLS, %cx
        jbe     1f
        movw    %cx, %bp
        subw    $LOG_CALLS, %bp
1:      cmpw    %cx, %bp
        jae     3f
        movw    %bp, %si
        andw    $LOG_CALLS - 1, %si
        shlw    $2, %si
        movw    $line, %di
        movb    %es:log(%si), %al
        call    hex_byte
        movb    %es:log+1(%si), %al
        call    hex_byte
        movb    %es:log+2(%si), %al
        call    hex_byte
        movb    %es:log+3(%si), %al
        call    hex_byte
        movw    $0x4000, %ax
        movw    $1, %bx
        pushw   %cx
        movw    $12, %cx
        movw    $line, %dx
        int     $0x21
        popw    %cx
        incw    %bp
        jmp     1b
2:      movw    $missing, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
3:      movw    $0x4C00, %ax
        int     $0x21

# AL as two hexadecimal digits and a blank at DS:DI.
hex_byte:
        movb    %al, %ah
        shrb    $4, %al
        call    hex_digit
        movb    %ah, %al
        call    hex_digit
        incw    %di
        ret
hex_digit:
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     1f
        addb    $'A' - '9' - 1, %al
1:      movb    %al, (%di)
        incw    %di
        ret

line:   .ascii  "00 00 00 00\n"
loaded: .ascii  "FOSSIL test driver on COM1 (3F8h), interrupt 14h\r\n$"
already:
        .ascii  "FOSSIL test driver already loaded\r\n$"
missing:
        .ascii  "FOSSIL test driver not loaded\r\n$"

        .section .note.GNU-stack, "", @progbits
