#pragma once

namespace kstn
{
// The creature kinds TYPE picks, in the order of its values.
enum class CreatureType
{
    small = 0,
    giant = 1,
    synthetic = 2,
    deepSpace = 3
};
}
