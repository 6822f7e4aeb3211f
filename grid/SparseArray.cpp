#include "SparseArray.h"
