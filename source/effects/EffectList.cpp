// The built-in effects. To add one: include its header and call its register_ function below.
// The registry is an ordered map, so the order of these calls does not change available().
#include "EffectHost.h"

#include "DeepSpace.h"
#include "RingModulator.h"
#include "RoomVerb.h"
#include "Vibrato.h"

namespace brindlewick::hostfx::detail
{

void registerAll()
{
    fx_Vibrato::register_Vibrato();
    fx_RingModulator::register_RingModulator();
    fx_RoomVerb::register_RoomVerb();
    fx_DeepSpace::register_DeepSpace();
}

} // namespace brindlewick::hostfx::detail
