/* A program with code (.text), initial values of its variables (.data,
   loaded from flash after the code) and EEPROM contents (.eeprom), as
   avr-gcc builds it for a part with RAM. */
#include <avr/eeprom.h>
#include <avr/io.h>

unsigned char pattern[6] = {0x81, 0x42, 0x24, 0x18, 0x0D, 0x0A};
EEMEM unsigned char settings[7] = {0x10, 0x20, 0x30, 0x40, 0x0D, 0x0A, 0x1A};

int main(void)
{
    DDRB = 0xFF;
    for (;;)
        PORTB = pattern[PINB & 3];
}
