#pragma once

// Makes the layer's own widgets readable by screen readers: static texts as
// labels named by their text, static icons as graphics.
void InstallAccessibilityFactory();
