// A reference to something callable (most often a lambda written at the
// call) for the functions that walk a list or a folder tree and call back:
// such a walk is compiled once, not once for each caller's lambda. It only
// refers: the callable must outlive the call it is passed to, as a lambda
// written in the argument list does.
#pragma once

#include <type_traits>

template <typename Signature>
class FunctionRef;

template <typename Result, typename... Args>
class FunctionRef<Result(Args...)>
{
public:
    template <typename Callable,
              typename = std::enable_if_t<!std::is_same<std::decay_t<Callable>, FunctionRef>::value>>
    FunctionRef(Callable&& callable)
        : m_callable(const_cast<void*>(static_cast<const void*>(&callable))),
          m_call(&CallThrough<std::remove_reference_t<Callable>>)
    {
    }

    Result operator()(Args... args) const { return m_call(m_callable, args...); }

private:
    template <typename Callable>
    static Result CallThrough(void* callable, Args... args)
    {
        return (*static_cast<Callable*>(callable))(args...);
    }

    void* m_callable;
    Result (*m_call)(void*, Args...);
};
