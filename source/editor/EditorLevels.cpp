#include "editor/EditorLevels.h"

#include "core/PluginProcessor.h"

// TEMPORARY adapter until the processor offers getMeters(): reads the engine's meter atomics directly.
// Becomes `const auto l = processor.getMeters().take(); return { l.inputL, l.inputR, l.outputL, l.outputR };`
editorlevels::Levels editorlevels::take (KSTNProcessor& processor)
{
    auto& engine = processor.getEngine();
    using Engine = kstn::KestrionEngine;
    return { Engine::takePeak (engine.inputPeakL), Engine::takePeak (engine.inputPeakR), Engine::takePeak (engine.outputPeakL),
             Engine::takePeak (engine.outputPeakR) };
}
