#pragma once

// Starts Windows Sockets for the rest of the process, accepting only a layer that
// agrees on exactly version 1.1; it is cleaned up again when the process exits.
bool StartWindowsSockets11();
