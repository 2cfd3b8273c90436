#pragma once

// A share as the keeper meets it when it is away: silent (a NAS switched off: every look waits until
// it is back) or dead (its server gone: every look fails at once). Watch() and Held() tell whether
// what the test did waited on a silent one (a dead one holds nothing).

#include "support/DeadShare.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"

#include <memory>

class AwayShare {
public:
    AwayShare(const QString& folder, bool dead)
    {
        if (dead)
            dead_ = std::make_unique<DeadShare>(folder);
        else
            silent_ = std::make_unique<SilentShare>(folder);
    }
    bool Mounted() const { return dead_ ? dead_->Dead() : silent_->Silent(); }
    QString Refusal() const { return dead_ ? dead_->Refusal() : silent_->Refusal(); }
    void Watch()
    {
        if (silent_)
            silent_->Watch(TestEnv::kAnswerBound);
    }
    bool Held() { return silent_ && silent_->Held(); }
    void BringBack()
    {
        if (dead_)
            dead_->BringBack();
        else
            silent_->BringBack();
    }

private:
    std::unique_ptr<SilentShare> silent_;
    std::unique_ptr<DeadShare> dead_;
};
