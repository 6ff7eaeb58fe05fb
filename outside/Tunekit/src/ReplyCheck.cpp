/*
 * Decides by errmsg and errcode whether a platform reply counts as success, and passes an accepted
 * reply on unchanged.
 */
#include "ReplyCheck.h"

#include "JsonUtil.h"

namespace tunekit {

namespace json = zr::platform::json;

bool acceptReply(const std::string& reply, std::string& out)
{
    Json::Value root;
    if (!json::parseObject(reply, root)) {
        out = "课程平台返回了无法识别的数据，请稍后重试。";
        return false;
    }
    const std::string errmsg = json::text(root, "errmsg");
    // No usable errcode counts as 0; a non-empty errmsg still refuses the reply then.
    const auto errcode = json::integer(root, "errcode").value_or(0);
    if (errmsg.empty() && errcode == 0) {
        out = reply;
        return true;
    }
    out = errmsg.empty() ? "课程平台拒绝了请求（错误码 " + std::to_string(errcode) + "），请稍后重试。" : errmsg;
    return false;
}

} // namespace tunekit
