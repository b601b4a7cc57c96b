/*
 * Defines the one object through which the controller functions share state.
 */
#include "controller/controller_state.h"

ControllerState controller_state;
