// I/O ports (the game port at 0x201) and the interrupt vectors that the game
// hooks (the timer tick's 1Ch; a resident program the keyboard's 16h).
#pragma once

#include <cstdint>

using interrupt_handler = void (*)();

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
interrupt_handler getvect(int vector);
void setvect(int vector, interrupt_handler handler);
