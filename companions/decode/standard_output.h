#pragma once

// Standard output takes the rows byte for byte (no newline translation on Windows),
// and a Windows console shows them as UTF-8.
void PrepareStandardOutput();
