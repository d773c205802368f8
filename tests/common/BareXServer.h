#pragma once

namespace testkit
{
// Connects to the X server and creates the window-manager atoms that a bare virtual server lacks, so
// framework windows get their ordinary properties there. Null without a display; keep it until the end.
void* prepareBareXServer();
void closeBareXServer (void* display);
// Puts the pointer at a point of the screen, in the server's pixels, as a user's hand would.
void movePointer (void* display, int x, int y);
}
