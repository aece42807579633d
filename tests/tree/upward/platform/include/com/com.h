#pragma once

#include "oxbase/String.h"
