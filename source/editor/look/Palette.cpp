/*
 * Each accessor returns one function-local static, built on first call.
 */
#include "editor/look/Palette.h"

const zoder::Palette& zoder::palette()
{
    static const Palette instance;
    return instance;
}

const sparkkit::Inks& sparkkit::inks()
{
    static const Inks instance;
    return instance;
}
