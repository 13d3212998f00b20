#pragma once
// The keys the station reacts to; the application maps its toolkit's key codes onto these.

namespace station {

enum class Key { Up, Down, Left, Right, PageDown, Space, Insert, Other };

}  // namespace station
