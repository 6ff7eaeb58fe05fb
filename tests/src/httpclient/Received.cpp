#include "Received.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

Received* owner(void* user)
{
    return static_cast<Received*>(static_cast<ZR_Client::TransferCallbacks*>(user)->owner);
}

} // namespace

Received::Received()
{
    m_callbacks.owner = this;
    m_callbacks.write = [](char* data, size_t size, size_t count, void* user) -> size_t {
        Received* received = owner(user);
        received->bytes.append(data, size * count);
        ++received->writes;
        return count;
    };
    m_callbacks.progress = [](void* user, double, double, double, double) -> int {
        Received* received = owner(user);
        ++received->progressCalls;
        return received->stop.load() ? 1 : 0;
    };
    m_callbacks.head = [](void* user, const ZR_Client::ResponseHead& head) {
        Received* received = owner(user);
        received->heads.push_back(head);
        received->bytesAtHead = received->bytes.size();
        return received->acceptHead;
    };
}

std::string makeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zrnet-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
