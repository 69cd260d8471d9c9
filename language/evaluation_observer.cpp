// The active evaluation observer; see evaluation_observer.h.
#include "language/evaluation_observer.h"

ObservedEvaluation::ObservedEvaluation(EvaluationObserver& observer)
    : previous_(observer_detail::active) {
    observer_detail::active = &observer;
}

ObservedEvaluation::~ObservedEvaluation() {
    observer_detail::active = previous_;
}
