// Watching one line; see line_watch.h.
#include "shell/explain/line_watch.h"

#include "engine/command_text.h"
#include "store/grammar.h"

LineWatch::LineWatch(DBEngine& engine) : engine_(engine), next_(engine.settings().listener) {
    engine.settings().listener = this;
}

// Puts back the listener the constructor found, so watches on one engine must end in the reverse
// of the order they were made.
LineWatch::~LineWatch() {
    watching_.reset();
    engine_.settings().listener = next_;
}

bool LineWatch::starting(std::string_view line) {
    if (waiting_ && engine_.scriptsReplaying().empty()) {
        waiting_ = false;
        explanation_ = std::make_unique<Explanation>(line, TokenList(line), engine_);
        explanation_->noteChangeTarget(engine_);
        // Observing an OPEN would mix the reports of the lines it replays into this explanation.
        if (firstToken(line) != grammar::kOpen) {
            watching_.emplace(engine_, *explanation_);
        }
    }
    return next_ == nullptr || next_->starting(line);
}

void LineWatch::completed(std::string_view line) {
    if (next_ != nullptr) {
        next_->completed(line);
    }
}

std::unique_ptr<Explanation> LineWatch::finish(std::string_view line) {
    // Observation ends before the explanation it reports into is handed to the caller.
    watching_.reset();
    if (!explanation_) {
        explanation_ = std::make_unique<Explanation>(line, TokenList(line), engine_);
    }
    return std::move(explanation_);
}
