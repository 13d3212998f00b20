#pragma once
// The keys the station reacts to; the application maps its toolkit's key codes onto these.
// Enter is either Enter key (the main one and the keypad's); Emergency is the emergency
// key (F12), which acts as "АВАРИЯ" wherever the keyboard focus is.

namespace station {

enum class Key { Up, Down, Left, Right, PageDown, Space, Enter, Insert, Emergency, Other };

// The character code a field receives for the Backspace key.
inline constexpr char32_t kBackspace = 8;

}  // namespace station
