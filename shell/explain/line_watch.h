// Watching one line as the line runner runs it, for its explanation.
//
// A LineWatch stands in front of the engine's line listener for as long as
// it lives (and tells that listener everything, as before). The first line
// the runner starts outside any replay is the one it watches: it makes the
// line's Explanation from the copy the runner logged, so that the tokens the
// evaluators report are views into the explanation's own line, records the
// target of an UPDATE or a DELETE, and observes the line's evaluation. The
// lines an OPEN replays are statements of their own and are not observed.
//
// The shell watches each statement typed at a terminal for its notes;
// ExplainSession watches each statement it explains.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "shell/explain/explanation.h"

class LineWatch final : public LineListener {
  public:
    explicit LineWatch(DBEngine& engine);
    ~LineWatch();
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    // Once the line has run: its explanation, no longer observing. When the
    // runner could not even log the line (too long to hold), nothing was
    // evaluated, and the explanation is made from `line` itself.
    std::unique_ptr<Explanation> finish(std::string_view line);

    bool starting(std::string_view line) override;
    void completed(std::string_view line) override;

  private:
    DBEngine& engine_;
    LineListener* next_;
    bool waiting_ = true;
    std::unique_ptr<Explanation> explanation_;
    std::optional<ObservedEvaluation> watching_;
};
