// The remembered window scale: how the editor opens from the settings file and when it writes it.

#include "EditorFixture.h"

using namespace editortest;

struct WindowScaleFile : EditorFixture
{
};

TEST_F (WindowScaleFile, OpensAtTheSavedScaleClampedOrTheDefault)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };
    // Numbers beyond float's range, either way, are no scale at all: they give the default like NaN does,
    // while the largest floats are still numbers and clamp.
    for (const auto& c :
         { Case { "0.5", 720, 450 }, Case { "3", 1920, 1200 }, Case { "1.25", 1200, 750 }, Case { "garbage", 720, 450 },
           Case { "nan", 960, 600 }, Case { "inf", 960, 600 }, Case { "-inf", 960, 600 }, Case { "1e300", 960, 600 },
           Case { "-1e300", 960, 600 }, Case { "1e39", 960, 600 }, Case { "1e400", 960, 600 },
           Case { "3e38", 1920, 1200 }, Case { "-3e38", 720, 450 }, Case { nullptr, 960, 600 } })
    {
        settingsFile().deleteFile();
        if (c.stored != nullptr)
            writeScaleText (c.stored);
        editor.reset();
        open();
        EXPECT_EQ (editor->getWidth(), c.width) << (c.stored ? c.stored : "no file");
        EXPECT_EQ (editor->getHeight(), c.height) << (c.stored ? c.stored : "no file");
    }
}

TEST_F (WindowScaleFile, LivesInTheXdgConfigFolder)
{
    const auto config = juce::File (juce::String::fromUTF8 (getenv ("XDG_CONFIG_HOME")));
    EXPECT_EQ (settingsFile(), config.getChildFile ("Brindlewick/Kestrion.settings"));
}

TEST_F (WindowScaleFile, ABurstOfResizesWritesOnceAfterTheLast)
{
    open();
    EXPECT_FALSE (settingsFile().exists()); // opening never writes
    for (float s : { 1.25f, 1.5f, 2.0f, 1.25f, 1.5f })
        editor->setScale (s);
    EXPECT_FALSE (settingsFile().exists());
    ASSERT_TRUE (editor->getSizeSaver().isTimerRunning());
    EXPECT_EQ (editor->getSizeSaver().getTimerInterval(), 500);

    editor->getSizeSaver().timerCallback();
    EXPECT_FALSE (editor->getSizeSaver().isTimerRunning());
    EXPECT_FLOAT_EQ (windowsize::load (ZoderEditor::product), 1.5f);
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("1.5000"));
}
