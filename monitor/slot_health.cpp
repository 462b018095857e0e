/*
 * Turns a SlotHealth snapshot into the text shown for a monitor. The first line gives the last
 * success time and the next gives the last cycle's counts. Each further line appears only when its
 * field is set. FailureWords picks the error wording and ClockTime gives the local time of day.
 */
#include "monitor/slot_health.h"

#include <ctime>

namespace lumora {

namespace {

std::string ClockTime(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // Formats local time as HH:MM:SS; those eight characters plus the terminator fit the 16-byte
    // buffer.
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string FailureWords(const SlotHealth& health) {
    // An HTTP status wins over the transfer kind: status 503 gives "HTTP 503" whatever
    // lastFailureKind holds.
    if (health.lastFailureStatus != 0) return "HTTP " + std::to_string(health.lastFailureStatus);
    switch (health.lastFailureKind) {
    case TransferFailure::Connect:
        return "连接失败（" + health.lastFailure + "）";
    case TransferFailure::Timeout:
        return "超时（" + health.lastFailure + "）";
    case TransferFailure::Tls:
        return "证书或加密连接失败";
    case TransferFailure::BadAddress:
        return "地址无效";
    case TransferFailure::BrokenOff:
        return "连接中断";
    case TransferFailure::TooManyRedirects:
        return "重定向过多";
    default:
        // Kinds without their own wording, None included, fall back to the plain words as stored.
        return health.lastFailure;
    }
}

}  // namespace

std::string HealthText(const SlotHealth& health) {
    // Before the first finished cycle only this single line is returned, whatever else is set.
    if (health.cycles == 0) return "尚未完成一轮监控";
    std::string text = "上次成功读取：" + (health.lastSuccess ? ClockTime(*health.lastSuccess) : std::string("无"));
    text +=
        "\n上一轮：读取 " + std::to_string(health.pagesRead) + " 页，保留 " + std::to_string(health.postsKept) + " 帖";
    if (!health.lastFailure.empty() || health.lastFailureStatus != 0) text += "\n最近错误：" + FailureWords(health);
    // Waits under a millisecond are left out.
    if (health.hostWait >= std::chrono::milliseconds(1))
        text += "\n等待同一网站的请求间隔：" + std::to_string(health.hostWait.count()) + " 毫秒";
    if (health.markupChanged) text += "\n页面结构可能已改变";
    // nextPause is truncated to whole seconds, so 1500 ms reads as 1.
    if (health.backingOff)
        text += "\n网站拒绝访问，放慢监控：" +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(health.nextPause).count()) +
                " 秒后重试";
    if (!health.stateError.empty()) text += "\n新帖按本次运行判断，状态文件出错：" + health.stateError;
    return text;
}

}  // namespace lumora
