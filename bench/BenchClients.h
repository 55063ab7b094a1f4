#pragma once

// What the FTP benchmarks do with each client: our order as the program sends it, libcurl's append with
// its easy interface, and the command lines that each client sent.
#include "ftp/FtpClient.h"
#include "transfer/OrderExchange.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <curl/curl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Shown the command lines that a client sends, when the exchanges are to be shown.
using Transcript = std::function<void(const std::string& line)>;

// One order on a client already given its server, account and connection choices, from the connect to
// the end of the disconnect: the folder step with `directory`, then the transfer form's own steps.
inline void OursOrder(FtpClient& client, const QString& directory, const QString& local,
                      const QString& remote, const Transcript& transcript) {
    if (transcript)
        client.OnCommandSent = [&](const QString& line) {
            transcript(line.toStdString());
        };
    client.OnConnect = [&] {
        client.ChangeDir(directory);
        AppendOrderFile(client, local, remote);
    };
    client.Connect();
    client.Disconnect();
}

// libcurl's debug callback: the command lines it sends, to the transcript.
inline int CurlCommandLines(CURL*, curl_infotype type, char* data, std::size_t size, void* transcript) {
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    std::string text(data, size);
    for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
        (*static_cast<const Transcript*>(transcript))(text.substr(0, end));
    return 0;
}

// The append of `local` to `url` with libcurl's easy interface, one handle, with the account given;
// `configure` sets the options of the benchmark's exchange. The cleanup sends QUIT and reads its reply.
inline void CurlAppend(const std::string& url, const QString& user, const QString& password,
                       const QString& local, const std::function<void(CURL*)>& configure,
                       const Transcript& transcript) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(QFile::encodeName(local).constData(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + local.toStdString());
    const std::string userText = user.toStdString();
    const std::string passwordText = password.toStdString();
    CURL* curl = curl_easy_init();
    if (!curl)
        throw std::runtime_error("curl_easy_init failed");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, userText.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, passwordText.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_APPEND, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(QFileInfo(local).size()));
    configure(curl);
    if (transcript) {
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &CurlCommandLines);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    }
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("libcurl: ") + curl_easy_strerror(result));
}

// A transcript that keeps the command lines in `lines`, the password hidden.
inline Transcript KeepingCommandLines(std::vector<std::string>& lines) {
    return [&lines](const std::string& line) {
        lines.push_back(line.rfind("PASS ", 0) == 0 ? "PASS ..." : line);
    };
}

// One client's command lines on one line after its label, left-aligned in `width` characters.
inline void PrintCommandLines(const char* label, int width, const std::vector<std::string>& lines,
                              bool curl) {
    std::printf("  %-*s", width, label);
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::printf("%s\"%s\"", i ? ", " : "", lines[i].c_str());
    // libcurl sends its QUIT (and reads the reply) at the cleanup, through a handle of its own that our
    // debug callback does not see.
    std::printf("%s (%zu commands)\n", curl ? ", QUIT" : "", lines.size() + (curl ? 1 : 0));
}
