#pragma once

/// Shows the hourglass (wait) cursor over the whole program until BusyCursorOff.
void BusyCursorOn();

/// Puts the normal cursor back; does nothing when the busy cursor is not on.
void BusyCursorOff();

/// Whether the busy cursor is on.
bool IsBusyCursorOn();
