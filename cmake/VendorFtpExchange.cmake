# The vendor's choices about the FTP exchange itself: how the data connection is made and the folder that
# the program changes to after the login. Checked at configure time, so that a value that the exchange
# cannot carry stops the build instead of every customer's order.

# VENDOR_FTP_DATA: "active" or "passive". Sets VENDOR_FTP_PASSIVE (true/false) for the generated header.
# Warns when TLS is required in active mode: the server must then connect to the customer's computer,
# which a home router does not let in, and no router can rewrite the encrypted PORT command for it.
function(prredazo_check_vendor_ftp_data data tls)
    if(data STREQUAL "passive")
        set(passive true)
    elseif(data STREQUAL "active")
        set(passive false)
    else()
        message(FATAL_ERROR "VENDOR_FTP_DATA is \"${data}\": it must be active or passive")
    endif()
    if(tls STREQUAL "required" AND NOT passive)
        message(WARNING "VENDOR_FTP_TLS is required and VENDOR_FTP_DATA is active: customers behind a home "
            "router cannot send an order. In active mode the server connects to the customer's computer; "
            "a router lets no such connection in, and with TLS it cannot even see the PORT command to "
            "rewrite it. Build with -DVENDOR_FTP_DATA=passive (the server then needs a passive port range "
            "open in its firewall) unless every customer sits on the server's own network.")
    endif()
    set(VENDOR_FTP_PASSIVE ${passive} PARENT_SCOPE)
endfunction()

# Decodes the UTF-8 text `text` and sets `out` to the list of its code points (decimal); stops the
# configuration with `what` named when the text is not UTF-8.
function(prredazo_utf8_code_points what text out)
    string(HEX "${text}" hex)
    string(LENGTH "${hex}" length)
    set(points "")
    set(at 0)
    while(at LESS length)
        string(SUBSTRING "${hex}" ${at} 2 byte)
        math(EXPR lead "0x${byte}")
        math(EXPR at "${at} + 2")
        if(lead LESS 128)
            set(point ${lead})
            set(more 0)
        elseif(lead GREATER_EQUAL 194 AND lead LESS 224)
            math(EXPR point "${lead} & 31")
            set(more 1)
        elseif(lead GREATER_EQUAL 224 AND lead LESS 240)
            math(EXPR point "${lead} & 15")
            set(more 2)
        elseif(lead GREATER_EQUAL 240 AND lead LESS 245)
            math(EXPR point "${lead} & 7")
            set(more 3)
        else()
            message(FATAL_ERROR "${what} is not UTF-8 text")
        endif()
        set(continuation 0)
        while(continuation LESS more)
            math(EXPR continuation "${continuation} + 1")
            if(NOT at LESS length)
                message(FATAL_ERROR "${what} is not UTF-8 text")
            endif()
            string(SUBSTRING "${hex}" ${at} 2 byte)
            math(EXPR next "0x${byte}")
            if(next LESS 128 OR next GREATER_EQUAL 192)
                message(FATAL_ERROR "${what} is not UTF-8 text")
            endif()
            math(EXPR point "(${point} << 6) | (${next} & 63)")
            math(EXPR at "${at} + 2")
        endwhile()
        # The shortest form only, and no surrogate halves or code points beyond Unicode's.
        if((more EQUAL 2 AND point LESS 2048) OR (more EQUAL 3 AND (point LESS 65536 OR point GREATER 1114111))
           OR (point GREATER_EQUAL 55296 AND point LESS 57344))
            message(FATAL_ERROR "${what} is not UTF-8 text")
        endif()
        list(APPEND points ${point})
    endwhile()
    set(${out} "${points}" PARENT_SCOPE)
endfunction()

# "U+" and the code point in at least four hexadecimal digits, as Unicode writes them.
function(prredazo_code_point_text point out)
    math(EXPR hex "${point}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(TOUPPER "${hex}" hex)
    string(LENGTH "${hex}" digits)
    while(digits LESS 4)
        string(PREPEND hex "0")
        math(EXPR digits "${digits} + 1")
    endwhile()
    set(${out} "U+${hex}" PARENT_SCOPE)
endfunction()

# VENDOR_FTP_DIRECTORY: the argument of the folder step, "CWD " followed by it; empty sends "CWD " with
# nothing after it. The program sends its commands in code page 1252, one line each, so the value may
# hold neither a line break nor any other control character nor a character that code page 1252 lacks.
# Sets VENDOR_FTP_DIRECTORY_LITERAL: the value as the inside of a C++ string literal (UTF-8).
function(prredazo_check_vendor_ftp_directory directory)
    set(what "VENDOR_FTP_DIRECTORY \"${directory}\"")
    if(directory MATCHES "[\r\n]")
        message(FATAL_ERROR "VENDOR_FTP_DIRECTORY holds a line break: the folder step is one command line, "
            "and a line break would end it and start another command")
    endif()
    prredazo_utf8_code_points("${what}" "${directory}" points)
    # Code page 1252's characters from 0x80 to 0x9F; the rest of it is Unicode's first 256 code points.
    set(cp1252_high 8364 8218 402 8222 8230 8224 8225 710 8240 352 8249 338 381 8216 8217 8220 8221 8226
        8211 8212 732 8482 353 8250 339 382 376)
    foreach(point IN LISTS points)
        if(point LESS 32 OR (point GREATER_EQUAL 127 AND point LESS 160))
            prredazo_code_point_text(${point} code)
            message(FATAL_ERROR "${what} holds a control character (${code}): it cannot be part of a "
                "folder name in the program's command")
        endif()
        list(FIND cp1252_high ${point} high)
        if(point GREATER 255 AND high EQUAL -1)
            prredazo_code_point_text(${point} code)
            message(FATAL_ERROR "${what} holds a character outside code page 1252 (${code}): the program "
                "sends its commands in code page 1252, which cannot write it")
        endif()
    endforeach()
    string(REPLACE "\\" "\\\\" literal "${directory}")
    string(REPLACE "\"" "\\\"" literal "${literal}")
    set(VENDOR_FTP_DIRECTORY_LITERAL "${literal}" PARENT_SCOPE)
endfunction()
