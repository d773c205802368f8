#pragma once

namespace testkit
{
// Connects to the X server and creates the window-manager atoms that a bare virtual server lacks, so
// framework windows get their ordinary properties there. Null without a display; keep it until the end.
void* prepareBareXServer();
void closeBareXServer (void* display);
}
