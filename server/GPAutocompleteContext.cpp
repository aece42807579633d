/*
 * Keeps one flag per thread: a guard saves the flag, sets its own value and puts the saved one
 * back, so nested guards must end in reverse order.
 */
#include "server/GPAutocompleteContext.h"

namespace {

thread_local bool t_autocompleteActive = false;

} // namespace

GPAutocompleteContext::GPAutocompleteContext(bool active) : saved_(t_autocompleteActive)
{
    t_autocompleteActive = active;
}

GPAutocompleteContext::~GPAutocompleteContext() { t_autocompleteActive = saved_; }

GPAutocompleteContext& GPAutocompleteContext::operator=(const GPAutocompleteContext& other)
{
    saved_ = other.saved_;
    return *this;
}

bool GPAutocompleteContext::IsActive() { return t_autocompleteActive; }
