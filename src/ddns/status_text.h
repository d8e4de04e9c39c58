// The status column's texts: what an update came to, and what the window's ledger says of a row
// that it does not send, written once for both front ends and the headless run's lines.
#pragma once

#include <cstdint>
#include <vector>

#include "ddns/update_answer.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kStatusUpdated[] = "更新成功!";
inline constexpr char kStatusInSync[] = "域名IP和你外网IP已同步!";
inline constexpr char kStatusBadauth[] = "用户名或密码出错,请检查!";
// A row whose request is out, and a row that a run has claimed and will come to.
inline constexpr char kStatusSending[] = "正在更新…";
inline constexpr char kStatusWaiting[] = "等待更新…";
// The claimed rows of a run whose thread could not be started.
inline constexpr char kStatusNotStarted[] = "无法开始更新";

// What a held account waits for, and when a paused one is sent again (in whole minutes, at least
// one), in the lines, the status and the notices that tell of them.
inline constexpr char kHeldAdvice[] = "修改该帐号或用 --force 后再发送";
Text pauseAdvice(std::int64_t secondsLeft);

// What the answer came to, in a few words that say what to do: the three texts of good, nochg
// and badauth, a refusal's meaning with its code, a fault with "30 分钟后再试", and the ways in
// which no answer of the provider's came.
Text statusTextOf(const UpdateAnswer& answer);

// A row confirmed secondsAgo seconds ago, which is not sent again within the minute.
Text recentlyConfirmedText(std::int64_t secondsAgo);

// One sample of every text that the status column can show for an update, with its variable
// parts at their widest ("HTTP 599", "59 秒前"): the front ends size the column by them.
std::vector<Text> statusTextSamples();

}  // namespace quorvel
