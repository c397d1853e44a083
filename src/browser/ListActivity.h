#pragma once
// Who is working on the recording list right now. The list pass and the
// loader both let window events run in the middle of their work, so a
// folder change can start a new pass while a pass or a load is still
// running. This keeps three promises:
//  - the list view is enabled again only when no pass and no load is left
//    running (a pass that ends inside a load does not enable it early);
//  - a new pass ends the pass it interrupts: that one stops after the row it
//    is on instead of listing its old folder's files into the new list;
//  - only one load runs at a time (the log reader serves one load).

namespace vireo {

class ListActivity {
public:
    // A pass starts; returns its ticket. A pass already running is
    // superseded from now on.
    unsigned BeginPass() {
        ++passes_;
        return ++latestPass_;
    }
    bool Superseded(unsigned ticket) const { return ticket != latestPass_; }
    void EndPass() {
        if (passes_ > 0)
            --passes_;
    }

    // False when a load is already running (the new one must not start).
    bool BeginLoad() {
        if (loading_)
            return false;
        loading_ = true;
        return true;
    }
    void EndLoad() { loading_ = false; }

    bool Loading() const { return loading_; }
    int RunningPasses() const { return passes_; }
    // The list view may be enabled: nothing is working on the list.
    bool Idle() const { return passes_ == 0 && !loading_; }

private:
    int passes_ = 0;
    unsigned latestPass_ = 0;
    bool loading_ = false;
};

} // namespace vireo
