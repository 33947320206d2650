// Inside JuceVST3's EventHandler (Lantern's copy of JUCE's VST3 wrapper, see WrapperMends.cmake):
// a run loop a host offers other than through an editor's frame, attached as a frame's would be.

    void registerHandlerForRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
        updateCurrentMessageThread();
        lantern::vst3::DeferredRestart::hostLoopArrived();
    }

    void unregisterHandlerForRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        refreshAttachedEventLoop ([this, runLoop] { lantern::vst3::eraseOne (hostRunLoops, runLoop); });
    }

