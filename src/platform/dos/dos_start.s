# The program's first instructions. DOS enters with CS:IP at the code, SS:SP
# at the top of the data segment (the MZ header says so) and DS = ES = the
# PSP. The compiled code wants DS = ES = SS and the high half of ESP zero.
        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        movw    %ss, %bx
        movw    %bx, %es
        movzwl  %sp, %esp
        cld
        # DOS does not clear memory: zero .bss.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep stosb
        # The command tail (PSP:80h, a length byte and the text) while DS
        # still points at the PSP.
        movw    $0x80, %si
        movw    $DosCommandTail, %di
        movw    $128, %cx
        rep movsb
        movw    %ds, %es:DosPspSegment
        # The door ends only its own ways, through its exit handlers: Ctrl-C
        # and Ctrl-Break at the local keyboard are ignored, and a critical
        # error (a drive not ready) fails the call instead of asking the
        # sysop "Abort, Retry, Fail?" while a caller waits. DOS puts the
        # previous handlers back when the process ends.
        pushw   %cs
        popw    %ds
        movw    $IgnoreBreak, %dx
        movw    $0x2523, %ax
        int     $0x21
        movw    $FailCriticalError, %dx
        movw    $0x2524, %ax
        int     $0x21
        movw    %bx, %ds
        calll   DosMain
        # DosMain ends the process itself; should it ever return, end cleanly.
        movw    $0x4C00, %ax
        int     $0x21

IgnoreBreak:
        iret

FailCriticalError:
        movb    $3, %al
        iret

        .section .note.GNU-stack, "", @progbits
