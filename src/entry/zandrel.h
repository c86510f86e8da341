/* The procedure entry and the statement step. */
#ifndef ZDL_ZANDREL_H
#define ZDL_ZANDREL_H

struct workflow_manager;

/* Called by the host for each execution of the procedure statement. */
extern "C" void zandrel(void);

/* Parses the statement into the run options and the library name:
 * 0, or 3000 when the statement did not parse. */
int pars(workflow_manager *manager);

#endif
