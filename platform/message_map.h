#pragma once

#include <span>

#include "platform/types.h"

// Message maps: each class that handles messages keeps a static table binding
// message numbers (and, for WM_COMMAND, command IDs) to member handlers. Dispatch
// looks up the most derived class's table first, then its bases', and falls back
// to the window's default handling when no table has the message.

class CCmdTarget;
class CWnd;

struct MessageMapEntry {
    UINT message;
    UINT commandId;  // WM_COMMAND entries only
    LRESULT (*invoke)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

namespace message_map_detail {
template <typename>
struct MemberClass;
template <typename Class, typename Member>
struct MemberClass<Member Class::*> {
    using type = Class;
};
template <auto Handler>
using ClassOf = typename MemberClass<decltype(Handler)>::type;

template <auto Handler>
ClassOf<Handler>& Target(CCmdTarget& target) {
    return static_cast<ClassOf<Handler>&>(target);
}
CWnd* WindowFromHandle(HWND handle);
}  // namespace message_map_detail

// Entries, one helper per message kind; each unpacks the message's parameters the
// way its handler takes them.

template <auto Handler>  // void OnSysCommand(UINT id, LPARAM parameter)
constexpr MessageMapEntry OnWmSysCommand() {
    return {WM_SYSCOMMAND, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam) -> LRESULT {
                (message_map_detail::Target<Handler>(target).*Handler)(static_cast<UINT>(wParam),
                                                                       lParam);
                return 0;
            }};
}

template <auto Handler>  // void OnPaint()
constexpr MessageMapEntry OnWmPaint() {
    return {WM_PAINT, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
                (message_map_detail::Target<Handler>(target).*Handler)();
                return 0;
            }};
}

template <auto Handler>  // HICON OnQueryDragIcon()
constexpr MessageMapEntry OnWmQueryDragIcon() {
    return {WM_QUERYDRAGICON, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
                const HICON icon = (message_map_detail::Target<Handler>(target).*Handler)();
                return reinterpret_cast<LRESULT>(icon);
            }};
}

template <auto Handler>  // void OnEnterIdle(UINT reason, CWnd* who)
constexpr MessageMapEntry OnWmEnterIdle() {
    return {WM_ENTERIDLE, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam) -> LRESULT {
                CWnd* who = message_map_detail::WindowFromHandle(reinterpret_cast<HWND>(lParam));
                (message_map_detail::Target<Handler>(target).*Handler)(static_cast<UINT>(wParam),
                                                                       who);
                return 0;
            }};
}

template <auto Handler>  // void OnTimer(UINT_PTR id)
constexpr MessageMapEntry OnWmTimer() {
    return {WM_TIMER, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM) -> LRESULT {
                (message_map_detail::Target<Handler>(target).*Handler)(wParam);
                return 0;
            }};
}

template <auto Handler>  // void OnClose()
constexpr MessageMapEntry OnWmClose() {
    return {WM_CLOSE, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
                (message_map_detail::Target<Handler>(target).*Handler)();
                return 0;
            }};
}

template <UINT CommandId, auto Handler>  // void OnCommand()
constexpr MessageMapEntry OnCommand() {
    return {WM_COMMAND, CommandId, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
                (message_map_detail::Target<Handler>(target).*Handler)();
                return 0;
            }};
}
