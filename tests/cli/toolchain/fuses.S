; A program that also sets the fuses, as newer parts' sources do.
        .text
        .global main
main:   rjmp main
        .section .fuse,"aw",@progbits
        .byte 0xE1, 0xD9
