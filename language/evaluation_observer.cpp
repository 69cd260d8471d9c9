// Watching an engine's evaluations; see evaluation_observer.h.
#include "language/evaluation_observer.h"

// previous_ is read before the body installs the new observer, so nested instances restore
// correctly when destroyed in reverse order.
ObservedEvaluation::ObservedEvaluation(DBEngine& engine, EvaluationObserver& observer)
    : engine_(engine), previous_(engine.evaluationObserver()) {
    engine.setEvaluationObserver(&observer);
}

ObservedEvaluation::~ObservedEvaluation() {
    engine_.setEvaluationObserver(previous_);
}
