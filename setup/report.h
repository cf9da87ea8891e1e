// The setup program's screen: each line is put together here, then
// written with one call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "setup/boot_text.h"

#define CRLF "\r\n"

void Put(const char *text);
void Put(const boot::TSpan &span);
void PutNumber(uint16_t n);
// Writes the line put together so far, with CR LF, and starts a new one.
void Show();
// Puts text and shows the line.
void Say(const char *text);

// Copies a text with its NUL; the end of the copy, at the NUL.
char *Append(char *to, const char *text);
using boot::Length;
