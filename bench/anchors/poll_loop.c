/* The yardstick of an idle server: a listener on 127.0.0.1 served by a poll() loop. Built and run
 * by scripts/bench_costs.sh. */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int main(void)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 4) != 0)
        return 1;
    for (;;) {
        struct pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, 500) > 0) {
            const int client = accept(listener, NULL, NULL);
            if (client >= 0)
                close(client);
        }
    }
}
