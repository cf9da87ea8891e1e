/* The control-port routines lie in a section of their own, which the
   linker script places so that their port operand words sit at the file
   offsets where the patch utility rewrites them; each word is the only
   place of the file that holds the port number.

   Windows NT refuses IN and OUT to a program with a general protection
   fault that it reports as EXCEPTION_PRIV_INSTRUCTION. GCC has no __try,
   so each access runs under an exception frame registered by hand through
   fs:[0]; its handler resumes at PortRecovery with EAX = 0, and the
   routine returns false.

   bool platform::OutControlPort(uint32_t value)
   bool platform::InControlPort(uint32_t *value)                         */
#include "zarmo/shipped.h"

        .section .portcode,"xr"
        .globl  __ZN8platform14OutControlPortEj
        .globl  __ZN8platform13InControlPortEPj
        .globl  OutControlPortWord
        .globl  InControlPortWord

__ZN8platform14OutControlPortEj:
        movw    $ZARMO_CONTROL_PORT, %dx
        OutControlPortWord = . - 2
        movb    $1, %al
        jmp     1f
__ZN8platform13InControlPortEPj:
        movw    $ZARMO_CONTROL_PORT, %dx
        InControlPortWord = . - 2
        movb    $0, %al
1:      pushl   $PortFault
        pushl   %fs:0
        movl    %esp, %fs:0
        movl    12(%esp), %ecx
        testb   %al, %al
        jz      2f
        movl    %ecx, %eax
        outl    %eax, %dx
        jmp     3f
2:      inl     %dx, %eax
        movl    %eax, (%ecx)
3:      movb    $1, %al
PortRecovery:
        popl    %fs:0
        popl    %ecx
        ret

/* EXCEPTION_DISPOSITION PortFault(EXCEPTION_RECORD *record, void *frame,
                                   CONTEXT *context, void *dispatcher)
   Only a refused port access inside the frame is resumed; an unwind, or
   any other exception, goes on to the next handler, so that a fault that
   is not ours still reaches the system. */
        EXCEPTION_PRIV_INSTRUCTION = 0xC0000096
        EXCEPTION_UNWIND = 6            /* unwinding or exit unwind */
        CONTEXT_EAX = 0xB0
        CONTEXT_EIP = 0xB8
        CONTEXT_ESP = 0xC4
PortFault:
        movl    4(%esp), %eax
        cmpl    $EXCEPTION_PRIV_INSTRUCTION, (%eax)
        jne     4f
        testl   $EXCEPTION_UNWIND, 4(%eax)
        jnz     4f
        movl    12(%esp), %eax
        movl    8(%esp), %ecx
        movl    %ecx, CONTEXT_ESP(%eax)
        movl    $PortRecovery, CONTEXT_EIP(%eax)
        movl    $0, CONTEXT_EAX(%eax)
        xorl    %eax, %eax              /* ExceptionContinueExecution */
        ret
4:      movl    $1, %eax                /* ExceptionContinueSearch */
        ret
