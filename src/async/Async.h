#pragma once

// The coroutine runtime in one include (executors apart: VirtualExecutor.h, QtExecutor.h).
#include "async/Background.h"
#include "async/Cancellation.h"
#include "async/CancelledError.h"
#include "async/Current.h"
#include "async/Executor.h"
#include "async/ExternalCompletion.h"
#include "async/ExternalWork.h"
#include "async/JoinHandle.h"
#include "async/OneShot.h"
#include "async/Sleep.h"
#include "async/Spawn.h"
#include "async/Task.h"
#include "async/TaskGroup.h"
#include "async/Yield.h"
