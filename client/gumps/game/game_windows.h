/** @file The game windows server packets open or close directly: the sign, the hue picker, the death screen's clean-up. */
#pragma once

#include <cstdint>
#include <string>

/** Opens a sign (0x8B); nothing when a sign of the (nonzero) serial is already open. */
void OpenSignGump(uint32_t serial, uint16_t art, const std::string& text);
/** Keeps an open hue picker of the serial on screen, or opens one (0x95). */
void OpenHuePickerGump(uint32_t serial, uint16_t value, uint16_t graphic);
/** The modal message window closes. */
void CloseModalMessage();
/** An item being dragged drops back. */
void EndDrag();
/** Every overhead text of every object and every system text goes. */
void DeleteAllTexts();
