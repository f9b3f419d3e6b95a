; blink.asm: blinks an LED on PB0 of an AT90S1200, 0.5 s on, 0.5 s off,
; with a 4 MHz crystal.
;
; Wiring: PB0 (pin 12 of the DIP-20 package) -> 470 ohm resistor -> LED
; anode; LED cathode -> GND. A high pin lights the LED. PB0 is not one of
; the programming pins (PB5 MOSI, PB6 MISO, PB7 SCK), so the LED may stay
; connected while the chip is programmed.
;
; Assemble with avra (Debian package avra); build.sh beside this file turns
; the result into the raw image blink.bin.
;
; The chip has no SRAM: everything lives in registers, and the return
; addresses of rcall go to its three-level hardware stack, so one level of
; subroutine calls needs no set-up at all.

.device AT90S1200

; I/O register addresses, written out here so that no device include file
; is needed.
.equ DDRB  = 0x17               ; port B data direction: 1 = output
.equ PORTB = 0x18               ; port B output latch
.equ LED   = 0                  ; the LED's bit in port B

; The delay loop's counters. ldi only reaches r16 to r31.
.def inner = r16
.def middle = r17
.def outer = r18

.cseg
.org 0
; Execution starts at the reset vector, word 0. Interrupts stay disabled,
; so the words where the other vectors would be hold ordinary code.
reset:
        sbi     DDRB, LED       ; PB0 becomes an output, driven low: LED off

blink:
        sbi     PORTB, LED      ; LED on
        rcall   delay_500ms
        cbi     PORTB, LED      ; LED off
        rcall   delay_500ms
        rjmp    blink

; Busy-waits 2,000,005 clock cycles, the rcall and the ret included: 0.5 s
; at 4 MHz. With n3 = 196, n2 = 188 and n1 = 18 below:
;   inner loop      3*n3 - 1            cycles (dec 1 + brne 2, the last brne 1)
;   middle pass     inner + 4           cycles (ldi, dec, brne)
;   outer pass      n2*(3*n3 + 3) + 3   cycles
;   whole call      n1*outer pass + 7   cycles (rcall 3, ldi 1, ret 4, last brne -1)
; Another clock frequency scales the blink rate with it.
delay_500ms:
        ldi     outer, 18
delay_outer:
        ldi     middle, 188
delay_middle:
        ldi     inner, 196
delay_inner:
        dec     inner
        brne    delay_inner
        dec     middle
        brne    delay_middle
        dec     outer
        brne    delay_outer
        ret
