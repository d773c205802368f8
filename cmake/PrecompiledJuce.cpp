// Compiled only so that its target builds the precompiled JUCE headers the programs share.
