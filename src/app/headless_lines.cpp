// The headless run's texts.
#include "app/headless_lines.h"

#include "ddns/status_text.h"
#include "platform/file_system.h"

namespace quorvel {

// The usage text; its embedded newlines matter, since runHeadless prints it through printLines,
// which makes each '\n'-separated part a line of its own on the chosen stream.
const char kUsage[] =
    "用法: quorvel [--update [--force] [-v] | --watch [--interval 分钟] [-v] | --status |\n"
    "               --add 域名 用户名 [IP] | --remove 域名 [用户名] | --list | --help | "
    "--version]\n"
    "  不带参数      打开窗口\n"
    "  --update      不开窗口, 发送 peizhi.ini 中需要更新的帐号: 地址有变化, 帐号有改动,\n"
    "                或 25 天未确认; 只为发送了、失败、暂停或暂缓的帐号打印一行\n"
    "  --force       与 --update 同用: 发送所有帐号, 暂停的也发送\n"
    "  -v, --verbose 与 --update 或 --watch 同用: 每个帐号打印一行\n"
    "  --watch       常驻运行, 与 --update 一样发送: 启动时, 本机地址变化几秒后, 从睡眠恢复后,\n"
    "                peizhi.ini 改动后, 及每隔一段时间; 两次之间至少一分钟; 收到 SIGTERM 或\n"
    "                Ctrl+C 时保存状态后退出; 同一帐号文件只能有一个 --watch\n"
    "  --interval 分钟\n"
    "                与 --watch 同用: 没有事件时每隔多少分钟发送一次 (默认 5, 至少 1)\n"
    "  --status      不发送, 显示每个帐号上次的结果\n"
    "  --add 域名 用户名 [IP]\n"
    "                添加帐号; 密码从标准输入读一行 (在终端上输入时不显示)\n"
    "  --remove 域名 [用户名]\n"
    "                删除该域名 (和用户名) 的帐号\n"
    "  --list        列出帐号的域名、用户名和IP, 不显示密码\n"
    "  -h, --help    显示本说明\n"
    "  -V, --version 显示版本\n"
    "服务商的回答与之后的做法:\n"
    "  good, nochg   成功; 地址不变时 25 天内不再发送\n"
    "  badauth, !donator, notfqdn, nohost, numhost, abuse, badagent, badsys, !yours, !active\n"
    "                暂停该帐号, 直到 peizhi.ini 中它的用户名、密码、域名或IP有改动, 或用 --force\n"
    "  911, dnserr, interror, HTTP 5xx\n"
    "                30 分钟内不再发送该帐号\n"
    "  无法连接, 超时, 不是服务商的回答\n"
    "                下次运行再发送\n"
    "退出码: 0 全部成功或无需更新; 1 有帐号失败或暂停, 没有帐号, 无法保存状态, 或未连网;\n"
    "        2 参数错误";

// Confirmations (Updated, InSync) get no bracket; a refusal says the account is held until edited;
// a provider fault names the pause; any other meaning is retried next run.
Text answerLine(const Text& domain, const UpdateAnswer& answer) {
    const Text line = domain + " " + statusTextOf(answer);
    switch (answer.meaning) {
        case AnswerMeaning::Updated:
        case AnswerMeaning::InSync:
            return line;
        case AnswerMeaning::Refused:
            return line + " (已暂停, " + kHeldAdvice + ")";
        case AnswerMeaning::ProviderFault:
            return line + " (" + pauseAdvice(kFaultPauseSeconds) + ")";
        default:
            return line + " (下次运行再发送)";
    }
}

Text plannedLine(const Text& domain, Plan plan, const AccountRecord& record, std::int64_t now) {
    switch (plan) {
        case Plan::Held:
            return domain + " 已暂停 (" + record.cause + "; " + kHeldAdvice + ")";
        case Plan::Paused:
            // The advice gives the pause still left, not its full length: a fault recorded at time
            // t, checked at t + 600, leaves kFaultPauseSeconds minus 600 seconds.
            return domain + " 暂缓 (" + record.cause + "; " +
                   pauseAdvice(record.time + kFaultPauseSeconds - now) + ")";
        case Plan::Send:
        case Plan::Unchanged:
            break;
    }
    // Plan::Send and Plan::Unchanged both end here with the unchanged status text.
    return domain + " " + kStatusUnchanged;
}

// laterAccount already counts from 1: printAccountLine passes the later twin's index plus one.
Text skippedLine(const Text& domain, std::size_t laterAccount) {
    return domain + " 跳过 (与第 " + std::to_string(laterAccount) +
           " 个帐号的域名和用户名相同, 只发送后者)";
}

// An empty path means no home folder was found, so the help says there is nowhere to save.
Text accountFileHelpLine(const Text& accountFile) {
    return "帐号文件: " + (accountFile.empty() ? Text("(没有用户主目录, 无处保存)") : accountFile);
}

Text unreadAccountFileLine(const Text& accountFile, const AccountFileState& loaded) {
    const Text reason = incompleteReason(loaded);
    // The reason is bracketed only when incompleteReason gives one; otherwise just the path
    // follows.
    return "无法读取帐号文件: " + accountFile + (reason.empty() ? "" : " (" + reason + ")");
}

Text noAccountLine(const Text& accountFile) {
    return "没有帐号: " + accountFile;
}

Text unusableStateLine(const Text& stateFile) {
    return "状态文件已损坏或无法读取: " + stateFile + " (下次运行将发送所有帐号)";
}

Text stateNotSavedLine(const Text& stateFile) {
    return "无法写入状态文件: " + stateFile + " (下次运行将重新发送所有帐号)";
}

// Collects each exposed file, joining two with " 和 ", so both exposed gives "A 和 B". The result is
// empty when neither is exposed, and runUpdate prints nothing then.
Text exposedFilesLine(const Text& accountFile, const Text& stateFile) {
    Text exposed;
    for (const Text& file : {accountFile, stateFile}) {
        if (othersMayAccess(file)) {
            exposed += (exposed.empty() ? "" : " 和 ") + file;
        }
    }
    if (exposed.empty()) {
        return {};
    }
    // The run goes on: the files are the user's to fix, and a save makes them the owner's alone.
    return "警告: 其他用户可以读取或修改 " + exposed +
           " (帐号文件中有密码), 请执行 chmod 600 使其只有所有者可以读写";
}

}  // namespace quorvel
