/* A candidate of profile lookup with the parts of its score. */
#include "profile_score.h"

#include "base.h"
#include "request.h"

profile_score *profile_score_new(request *r)
{
    profile_score *score = BASE_NEW(r->pool, profile_score);
    score->request = r;
    return score;
}

void profile_score_set_profile(profile_score *score, profile *p) { score->profile = p; }

void profile_score_delete(profile_score *score)
{
    if (!score) return;
    BASE_FREE(score->request->pool, score, sizeof(profile_score));
}
