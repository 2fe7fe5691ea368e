# KEYS.COM: puts the characters of its command line into the BIOS keyboard
# buffer (INT 16h, 05h), so that a program run after it reads them as typed.
# A '~' stands for Enter. Keys already waiting are taken out first, so each
# run starts from its own keys. The buffer holds 15 keys; the rest are dropped.
        .code16
        .text
        .globl  start
start:
        movb    $0x01, %ah              # a key waiting? (ZF clear)
        int     $0x16
        jz      fill
        xorb    %ah, %ah                # take it
        int     $0x16
        jmp     start
fill:
        movw    $0x81, %si
        movb    0x80, %bl
        xorb    %bh, %bh
        addw    %si, %bx                # end of the tail
        cmpw    %bx, %si
        jae     done
        cmpb    $' ', (%si)             # the blank DOS puts before the tail
        jne     next
        incw    %si
next:
        cmpw    %bx, %si
        jae     done
        movb    (%si), %cl
        xorb    %ch, %ch
        cmpb    $'\r', %cl
        je      done
        cmpb    $'~', %cl
        jne     put
        movw    $0x1C0D, %cx            # Enter: its scan code and CR
put:
        movb    $0x05, %ah
        int     $0x16
        incw    %si
        jmp     next
done:
        movw    $0x4C00, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
