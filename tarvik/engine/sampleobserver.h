#pragma once

#include "sampleview.h"

// An output that follows a measuring session beside its front end: the
// network views, a publisher to a broker. The session tells every observer
// in the order they were added; an observer must return at once (hand the
// sample over, never wait for a peer), as it runs inside the acquisition tick.
class SampleObserver {
public:
    virtual ~SampleObserver() = default;
    // A sample stored in slot: the journal has it and the front end's own
    // handler (alarm states, output lines) has run; the count not yet advanced.
    virtual void SampleStored(const SampleView& sample) = 0;
    // The store was cleared.
    virtual void StoreReset() {}
    // The store holds other samples now: a file was opened or a journal restored.
    virtual void StoreReplaced() {}
    // After every tick of the run, and after a stop: the link's state may
    // have changed.
    virtual void Ticked() {}
};
