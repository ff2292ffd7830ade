#pragma once

// Sets the display backlight from a brightness of 0 to 100, which spans the
// backlight levels 3 to 7.
class BacklightHelper
{
public:
    // Writes the level floor(3 + brightness * 0.04) into the backlight file
    // at once, not clamped (125 gives 8, -25 gives 2); a file that cannot be
    // opened or written is reported as a warning.
    static void setBrightness(int brightness);
};
