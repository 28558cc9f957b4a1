#pragma once
// Coroutine shapes that g++ 12 (12.2, the compiler of Debian 12) miscompiles, at every
// optimisation level. Every coroutine in the tree avoids them; the test command's source check
// (framework/coroutine_check) refuses them.
//
// 1. A co_await inside the condition of an if, while, for or switch, also in an init-statement:
//
//      asio::awaitable<bool> now() { co_return true; }
//      asio::awaitable<int> with_if() { if (co_await now()) co_return 1; co_return 2; }
//
//    The resumed frame reads its resume index from the wrong place: the coroutine dies with
//    SIGSEGV (SIGILL under UndefinedBehaviorSanitizer) as soon as the awaited operation really
//    suspends. The same happens to a co_await that is an operand of && or ||, or of a
//    conditional expression (a ? co_await b : c), where the compiler also branches around the
//    suspension point.
//
// 2. A temporary inside a co_await expression, such as co_await send(Command{Stop{}}) or a
//    lambda passed where a std::function is taken: the temporary is destroyed twice when the
//    coroutine resumes (heap corruption). The check refuses braced temporaries and lambdas; name
//    other temporaries as well (the result of a call passed straight on is the usual case).
//
// The cure for both is the same: await into a named local first, and name the arguments.
//
//      const bool ok = co_await now();
//      if (ok) co_return 1;
//
//      Command stop{Stop{}};
//      co_await send(std::move(stop));
//
//      std::function<void()> on_abort = [core] { core->stop(); };
//      co_await run(std::move(work), std::move(on_abort));
