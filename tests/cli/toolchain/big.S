; More code than a 1024-byte flash holds.
        .text
        .global main
main:   rjmp main
        .space 1100
